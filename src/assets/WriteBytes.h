// Writes a whole encoded file (archive, image, model) in one go.  The writers beside the
// readers use it so that every one of them reports a short write or a failed close the same way.
#pragma once

#include <string>
#include <vector>

// Creates or truncates path and writes bytes; false when the file cannot be opened, written
// in full or closed.
bool WriteBytesToFile(const std::string& path, const std::vector<unsigned char>& bytes);
