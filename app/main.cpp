// Quintara's entry point.
#include "app/startup.h"

int main(int argc, char** argv)
{
    return quintara::run_quintara(argc, argv);
}
