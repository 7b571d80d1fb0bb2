// Resource ids of the main program shared by its code and its scripts.
#pragma once
