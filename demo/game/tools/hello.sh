#!/bin/sh
# A harmless program of the sample game, started by SYSTEM exec at the end: it only says
# hello on the standard output and ends.
echo "Star Garden: thank you for playing"
