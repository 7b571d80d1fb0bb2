// The shared controls library; each window class has its own file.
