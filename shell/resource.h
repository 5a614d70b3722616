// discpanel's resource ids are in resources/resource.h; this name stays only for the tests'
// fault table, which still includes it.
#pragma once

#include "resources/resource.h"
