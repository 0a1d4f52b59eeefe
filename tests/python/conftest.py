pytest_plugins = ["opterm.pytest_plugin", "pytester"]
