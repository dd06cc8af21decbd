// Kuravio: the program's entry point.
#include "app/kommandozeile.h"
#include "app/kuravioapp.h"

int main(int argc, char **argv) {
    if (const auto code = KuravioKommandozeile(argc, argv))
        return *code;
    return KuravioMain(argc, argv);
}
