#include "world/Camera.h"
