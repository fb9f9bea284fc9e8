# Installation: set up in a later step.
