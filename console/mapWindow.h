// The palmtop build's map window: 14 map rows on screen, moved two rows at a time.
#pragma once

void scrollUp();
void scrollDown();
