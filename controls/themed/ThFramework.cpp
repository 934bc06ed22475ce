#include "ThFramework.h"

#include "controls/themed/ThClass.h"
#include "controls/themed/ThFaceController.h"

void ThFrameworkStartup() {
    ThClassStartup();
    ThStatesStartup();
}

void ThFrameworkShutdown() {
    ThStatesShutdown();
    ThClassShutdown();
}
