#pragma once

namespace folioloom::app {

// The main window as the program opens it; automation windows use the same.
struct WindowConfig {
    const char* label = "main";
    const char* title = "folioloom";
    int width = 1280;
    int height = 800;
    int minWidth = 900;
    int minHeight = 600;
    bool resizable = true;
};

}  // namespace folioloom::app
