#include "scene/SSMain.h"

void SSMAIN::DoOverlay() {}
void SSMAIN::DoIntro() {}
void Clock(int*, int*, int*) {}
