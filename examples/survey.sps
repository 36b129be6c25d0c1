* A small survey with value labels and user-missing codes, as SPSS holds it.
* examples/survey.sav and survey.zsav were written from it by GNU PSPP:
*   pspp survey.sps   (in this folder).
DATA LIST LIST /id (F3.0) sex (F1.0) region (F2.0) income (F8.2) name (A12).
BEGIN DATA
1 1 10 1200.50 "Ana"
2 2 20 980.00 "João"
3 1 99 . "Li"
4 9 10 1500.25 "Eva"
5 2 30 870.75 ""
END DATA.
VALUE LABELS sex 1 'Male' 2 'Female' 9 'Refused'
 /region 10 'North' 20 'South' 30 'East' 99 'Unknown'.
MISSING VALUES sex (9) region (99).
SAVE /OUTFILE='survey.sav'.
SAVE /OUTFILE='survey.zsav' /ZCOMPRESSED.
