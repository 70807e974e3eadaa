#include "world/MainClass.h"
