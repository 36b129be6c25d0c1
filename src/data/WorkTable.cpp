#include "data/WorkTable.h"
