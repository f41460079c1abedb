#pragma once

// Names the application, picks the dark Material style and the Roboto font. Call once, after the
// application object exists; the window's start-up gate starts the services after its first
// frame.
void setUpApplication();
