// Kuravio: the program's entry point.
#include "app/kuravioapp.h"

int main(int argc, char **argv) { return KuravioMain(argc, argv); }
