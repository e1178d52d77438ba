// Quintara's entry point.
#include "startup.h"

int main(int argc, char** argv)
{
    return run_quintara(argc, argv);
}
