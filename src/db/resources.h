#pragma once
// Makes the resources built into the core library available (a static
// library's resources must be registered by hand). Safe to call often.
void initPelloryResources();
