/*
 * Stops the units in the reverse of their start order, so a later unit closes while the earlier
 * ones are still up.
 */
#include "ThFramework.h"

#include "controls/themed/ThClass.h"
#include "controls/themed/ThCont.h"
#include "controls/themed/ThFaceController.h"

void ThFrameworkStartup() {
    ThClassStartup();
    ThContStartup();
    ThStatesStartup();
}

void ThFrameworkShutdown() {
    ThStatesShutdown();
    ThContShutdown();
    ThClassShutdown();
}
