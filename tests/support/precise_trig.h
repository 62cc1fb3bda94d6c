#pragma once

// Cosine and sine rounded to the nearest double, computed in double-double arithmetic with
// nothing but IEEE additions and multiplications: the same results on every platform, whatever
// its math library does in the last bit. Good for arguments up to about 1e5 in magnitude.

double preciseCos(double x);
double preciseSin(double x);
