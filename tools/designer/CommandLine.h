#pragma once
// statmach-designer's command line: one table for --help and the manual page.

#include <vector>

#include "cli/CommandLine.h"

namespace designer {

// The verb tables of headless play (design and Run mode, attached, replaying)
// as sections of the help and the page, each as the script room writes it.
std::vector<cli::TSection> VerbSections();

// The program's table: its synopsis, options, the verb sections, exit statuses.
const cli::TProgram& DesignerProgram();

} // namespace designer
