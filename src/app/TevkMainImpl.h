#pragma once

// The whole start-up: configures the application, hands the command line to an instance that
// already runs (and returns), or builds and shows the main window and runs the event loop.
int main_impl(int argc, char* argv[]);

class TevkMainWindow;
// Titles, sizes, places and shows the main window as the start-up does, on the workspace page.
void tevkShowMainWindow(TevkMainWindow& window);

class TevkHandOverCheck;
class TevkSingleInstance;
// Makes window take what later starts hand to instance: each request in the order it came, a
// project read by check before it is taken (a model is read by its load), nothing carried out for
// a later start that no longer waits, and the later start answered with what became of it.
void tevkTakeHandOvers(TevkSingleInstance& instance, TevkMainWindow& window, TevkHandOverCheck& check);
