#pragma once

// Readies the posting engine once at program start: its registrations are made, and its
// "Unsupported Business Objects." warning goes through the message layer (a box, or a log line in
// an unattended run) instead of the debug output.
void InstallEngineWarnings();
