// The main window.
#include "main_window.h"
