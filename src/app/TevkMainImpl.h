#pragma once

// The whole start-up: configures the application, hands the command line to an instance that
// already runs (and returns), or builds and shows the main window and runs the event loop.
int main_impl(int argc, char* argv[]);

class TevkMainWindow;
// Titles, sizes, places and shows the main window as the start-up does, on the workspace page.
void tevkShowMainWindow(TevkMainWindow& window);
