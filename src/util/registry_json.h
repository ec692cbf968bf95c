#pragma once
// Reading and writing the text of the registry file (format: registry_store.h) without an
// intermediate document: the reader builds the tree straight from the file's bytes, the
// writer hands out the text piece by piece.
//
// The reader takes a file exactly when Qt's JSON reader would take it as a JSON object
// whose "keys" hold only known hives with string or 32-bit integer values, and builds the
// same tree from it: the last of two members with the same name counts, members are read in
// the order of their names (so of names that differ only in case, the first in that order
// gives the spelling), a backslash before an unknown character stands for that character,
// nesting ends at 1024 levels, a UTF-8 byte order mark is skipped, and a text of nothing
// but white space is an empty store.

#include "util/registry_tree.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <string_view>

namespace regstore {

// Builds `tree` (which should be empty) from `text`. Returns false with a description in
// `error` when the text is not a registry file. `release`, when given, is called now and
// then with an offset before which the text will not be looked at for a while: the pages of
// a mapped file before it can be given back (they are read in again when needed).
bool parseRegistryText(std::string_view text, Tree& tree, QString* error,
                       const std::function<void(size_t)>& release = {});

// Writes the text of `tree` through `sink` in pieces of about `pieceBytes`; stops and returns
// false as soon as `sink` does.
bool writeRegistryText(const Tree& tree, const std::function<bool(std::string_view)>& sink,
                       size_t pieceBytes = 256 * 1024);

} // namespace regstore
