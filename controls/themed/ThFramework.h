// Start-up and shutdown of the themed controls' units, in order: system
// information and theme binding, the application object, the global
// container, the control states. Each unit counts its starts, so nested
// calls are harmless.
#pragma once

void ThFrameworkStartup();
void ThFrameworkShutdown();
