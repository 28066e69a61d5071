#include "ui/AdSource.h"
