// Diagnostics: the modal error alert, the silent report hooks and the debug dumps.
//
// MessageBox goes through a replaceable sink.  The host installs a sink that shows a modal
// alert when a display exists; without one, messages go to standard error.  Tests install a
// capturing sink.  The call returns when the alert has been dismissed.
#pragma once

#include "maths/NiftyMaths.h"

#include <functional>
#include <string>

using MessageSink = std::function<void(const char* text, const char* caption)>;

// Replaces the sink; an empty function restores the standard-error sink.  Returns the old one.
MessageSink SetMessageSink(MessageSink sink);

// Shows a modal alert titled `caption` with `text` and an "OK" button.  owner and flags are
// ignored.
void MessageBox(void* owner, const char* text, const char* caption, int flags);

// Report hooks: they do nothing at all.
void ERRORCLOSE(const char* message);
void ERRORBOX(const char* message);

// Development aids: each appends one line to "debug.txt" (matrices to "test.txt") in the
// system's temporary folder (TMPDIR, else /tmp).  A file that cannot be opened is skipped.
std::string DebugDumpPath(const char* fileName);
void DEBUG(double value);
void DEBUGstr(const char* text);
void DEBUGp3d(VECTOR3D point);
void SaveMatrix(MATRIX matrix);
