// The status line and the score panel under the map.
#pragma once

void showStatus(const char* message);
void showInfo();
void showDiamonds();

// Single fields, redrawn where their values change.
void showScoreField();
void showLivesField();
void showDiamondsLeftField();
