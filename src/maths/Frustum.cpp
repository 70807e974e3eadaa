#include "maths/Frustum.h"
