// The front end: the options file and the main menu.
#pragma once

void defaultOptions();
void loadOptions();
void saveOptions();

void mainMenu();
void mainMenuShowLevel();
void mainMenuShowSpeed();
void mainMenuShowVideoMode();
void mainMenuKeyRepeatDelay();
