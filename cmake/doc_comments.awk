# Doxygen's input filter: our headers comment in plain `//`, directly above
# what they describe. A comment block that touches the line after it becomes
# that declaration's documentation (`///`); one followed by a blank line (a
# file's or a section's heading) stays a plain comment. A comment after a
# member on its own line (`int X;  // what`) documents that member (`///<`).
# `//@{` and `//@}` around declarations make a group: the comment above `//@{`
# documents each of them (a getter and its setter, a family of overloads).
/^[ \t]*\/\/@[{}][ \t]*$/ {
    for (i = 0; i < n; i++) {
        line = block[i]
        sub(/\/\//, "///", line)
        print line
    }
    n = 0
    sub(/\/\/@/, "///@")
    print
    next
}
/^[ \t]*\/\/[^\/]|^[ \t]*\/\/$/ { block[n++] = $0; next }
{
    for (i = 0; i < n; i++) {
        line = block[i]
        if ($0 !~ /^[ \t]*$/) sub(/\/\//, "///", line)
        print line
    }
    n = 0
    if ($0 ~ /;[ \t]+\/\/ / && $0 !~ /"/) sub(/;[ \t]+\/\/ /, "; ///< ")
    print
}
END { for (i = 0; i < n; i++) print block[i] }
