#pragma once

// The application's font: the compiled-in Lato faces, with Lato Regular 10 as the
// default of every view. The application, the view tests and the picture tools
// set it up the same way, so that texts are measured as a person sees them.
class AppFont {
public:
    // Loads the compiled-in fonts and makes Lato Regular 10 the default font;
    // needs the application object. A face that cannot be loaded is logged.
    static void install();
};
