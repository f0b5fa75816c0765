// The executable: the program folder comes from the first argument, else the executable's own.
#include "app/app_main.h"

int main(int argc, char** argv) { return ProgramMain(argc, argv); }
