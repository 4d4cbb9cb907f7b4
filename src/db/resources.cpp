/*
 * Registers the data resource once per process, however often it is called.
 */
#include "db/resources.h"
#include <QtGlobal>

static void initData() { Q_INIT_RESOURCE(data); }

void initPelloryResources()
{
    static const bool done = (initData(), true);
    Q_UNUSED(done);
}
