#pragma once

// Names the application, picks the dark Material style and the Roboto font, and starts the
// services that the start-up gate waits for. Call once, after the application object exists.
void setUpApplication();
