# `cmake --build build/release --target docs`: the reference of the public
# headers (platform/, statmach/) from their comments, by Doxygen, in
# build/release/docs/html; installed under share/doc/statmach/html when it was
# built. A public class or function without a comment fails the target, which
# lists them (all are in docs/undocumented.txt). Not in the default build: the
# test ReferenceDocsHaveACommentForEveryPublicDeclaration builds it wherever
# doxygen is installed.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()
set(DocsDir ${PROJECT_BINARY_DIR}/docs)
file(MAKE_DIRECTORY ${DocsDir})  # Doxygen opens its warning log before it makes the folder
set(DOXYGEN_PROJECT_NAME statmach)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_OUTPUT_DIRECTORY ${DocsDir})
set(DOXYGEN_FILE_PATTERNS *.h)
set(DOXYGEN_RECURSIVE YES)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR})
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR})
set(DOXYGEN_FULL_PATH_NAMES YES)
set(DOXYGEN_INPUT_FILTER "awk -f ${PROJECT_SOURCE_DIR}/cmake/doc_comments.awk")
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_EXTRACT_PRIVATE NO)
set(DOXYGEN_HIDE_UNDOC_MEMBERS NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_NO_PARAMDOC NO)
set(DOXYGEN_WARN_LOGFILE ${DocsDir}/undocumented.txt)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_HAVE_DOT NO)  # class graphs cost more than they tell here
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
set(DOXYGEN_DISTRIBUTE_GROUP_DOC YES)  # a group's comment documents each of its members
set(DOXYGEN_EXCLUDE_SYMBOLS detail "*::detail")  # helpers of templates, not for callers
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_EXPAND_ONLY_PREDEF YES)
set(DOXYGEN_PREDEFINED "PLATFORM_CLASS(Class,Parent)=public:")
doxygen_add_docs(docs_html ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/statmach
                 COMMENT "Reference documentation from the headers' comments")
add_custom_target(docs
  COMMAND ${CMAKE_COMMAND} -DLOG=${DocsDir}/undocumented.txt -P ${PROJECT_SOURCE_DIR}/cmake/DocsReport.cmake
  DEPENDS docs_html
  VERBATIM)
add_test(NAME ReferenceDocsHaveACommentForEveryPublicDeclaration
         COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target docs)
set_tests_properties(ReferenceDocsHaveACommentForEveryPublicDeclaration PROPERTIES TIMEOUT 300)
install(DIRECTORY ${DocsDir}/html/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/html OPTIONAL)
