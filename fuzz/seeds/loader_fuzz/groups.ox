group 0 hull #2
4 1 0 0 0 0 1 0 1 0 0 1 1 1
Group 1 fin
3 1 0 0 0 1 0 0 0 1 0
group 2 hull #1
5 1 2 0 0 0 0 1 0 0 2 1 1 0 0 1 1 1 1 2 0
