#pragma once

// `vesk-ace a [-p PASSWORD] [-q LEVEL] [-s] [-v SIZE] ARCHIVE FILES_OR_FOLDERS...`
// argv[0] is "a". Returns the process exit status.
int RunCreateCommand(int argc, char** argv);
