#include "resources/resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration function that rcc generated; it has to be
// used outside of any namespace.
void initResources()
{
    static bool registered = false;
    if (registered)
        return;
    Q_INIT_RESOURCE(tavik_resources);
    registered = true;
}
