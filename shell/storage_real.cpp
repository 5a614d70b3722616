#include "shell/app.h"

// The real program works on the devices through the platform's own storage calls.
void PrepareStorage() {}
