#pragma once
// SIGINT and SIGTERM close the window as a user would, so the settings are
// saved and the port released before the program ends.

class QWidget;

void FecharAoReceberSinal(QWidget& AJanela);
