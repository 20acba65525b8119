#pragma once
// The kinds of file the designer writes, told apart by what they begin
// with: a save never replaces a file that holds another kind (a coverage
// file written over the form it was taken from loses the form), and each
// save offers a name of its own kind, made from the form's.

#include <string>

namespace designer {

enum TFileKind { fkForm, fkCoverage, fkRecording, fkPicture, fkHeader };

// "a form", "a coverage file", ...: for messages.
const char* KindName(TFileKind Kind);
// The extension a file of Kind is given: ".dfm", ".cov", ".trace", ".png", "_form.h".
const char* KindExtension(TFileKind Kind);

// What is at Path now: false when nothing is there; otherwise true with Kind
// set when the first bytes say which of the designer's kinds it is, and
// Known false when they say none (a text of some other program, a folder).
bool FileThere(const std::string& Path, TFileKind& Kind, bool& Known);

// Whether Path is a form file now.
bool IsFormFile(const std::string& Path);

// Raises, saying why, when writing a file of Kind at Path would replace one
// that holds another of the designer's kinds (a coverage file over a form).
// Nothing there, a file of the same kind, or one the designer does not
// write, passes (the writer refuses what is no file to replace).
void CheckSaveTarget(const std::string& Path, TFileKind Kind);

// The name a save of Kind offers: the form file's with the kind's own
// extension (vending.dfm gives vending.cov); Fallback with that extension
// when there is no form file.
std::string ProposedPath(const std::string& FormFile, TFileKind Kind, const std::string& Fallback = "untitled");

} // namespace designer
