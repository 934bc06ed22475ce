// SQL text with named macros: the macro character (by default "%")
// followed by a name stands for the macro's value, which is pasted into the
// text before it is run. A doubled macro character is the character itself;
// inside quotation marks nothing is a macro.
#pragma once

#include <string>

#include "db/DB.h"

// Adds to list a string parameter (value "0=0") for every macro name of text
// that list does not have yet.
void ParseMacros(TParams* list, const std::string& text, char macroChar = '%');
// The line with every macro occurrence replaced by the macro's value.
std::string ExpandLine(const std::string& line, const TParams& macros, char macroChar = '%');
// Every line of pattern expanded, into expanded.
void ExpandMacros(TStrings* pattern, const TParams& macros, TStrings* expanded, char macroChar = '%');
