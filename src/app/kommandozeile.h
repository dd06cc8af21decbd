#pragma once
// The two starts without windows: "--version" and "--selbsttest" (loads the data folder
// and ends; used after an install to see that the program can find and read its data).
#include <optional>

// Returns the exit code when the command line asked for one of them, otherwise nothing
// and the program starts as usual.
std::optional<int> KuravioKommandozeile(int argc, char **argv);
