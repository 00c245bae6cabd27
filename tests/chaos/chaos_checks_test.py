#!/usr/bin/env python3
"""The fault suite's checks catch what they claim: a match settled twice, a loss not booked at the start, a
save that moved after the last match, both devices winning, a match only one device began."""
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from chaos import Run, compare  # noqa: E402


def match(room, self_, opponent, start, end, result, how="three marks"):
    """start/end: (win, lose, rating) as saved; end None: the device never left the match (killed)."""
    m = {"start": {"event": "start", "t": 1000, "room": room, "self": self_, "opponent": opponent,
                   "win": start[0], "lose": start[1], "rating": start[2]}, "end": None}
    if end is not None:
        m["end"] = {"event": "end", "t": 2000, "result": result, "how": how if result else None,
                    "win": end[0], "lose": end[1], "rating": end[2]}
    return m


def device(matches, save):
    return {"matches": matches, "save": {"win": save[0], "lose": save[1], "rating": save[2]}}


class Bookings(unittest.TestCase):
    CASES = [
        # name, matches of one device, its final save, expected words of the error (None: no error)
        ("a win then a loss", [match("r1", "a", "b", (0, 1, 1484), (1, 0, 1516), "won"),
                               match("r2", "a", "b", (1, 1, 1500), (1, 1, 1500), "lost")], (1, 1, 1500), None),
        ("killed in its match keeps the loss", [match("r1", "a", "b", (0, 1, 1484), None, None)], (0, 1, 1484), None),
        ("a win settled twice", [match("r1", "a", "b", (0, 1, 1484), (2, -1, 1530), "won")], (2, -1, 1530),
         "moved the record by +2 won -2 lost"),
        ("no loss booked at the start", [match("r1", "a", "b", (0, 0, 1500), (0, 0, 1500), "lost")], (0, 0, 1500),
         "one loss is booked at a start"),
        ("the save moved after the last match", [match("r1", "a", "b", (0, 1, 1484), (1, 0, 1516), "won")],
         (2, 0, 1530), "the save holds"),
        ("a loss that gave the rating back", [match("r1", "a", "b", (0, 1, 1484), (0, 1, 1500), "lost")],
         (0, 1, 1500), "changed the rating"),
    ]

    def test_cases(self):
        for name, matches, save, expected in self.CASES:
            with self.subTest(name):
                errors = Run.check_bookings({"a": device(matches, save)})
                if expected is None:
                    self.assertEqual(errors, [])
                else:
                    self.assertTrue(any(expected in e for e in errors), errors)


class Mirroring(unittest.TestCase):
    def test_results_of_both_devices(self):
        won = match("r1", "a", "b", (0, 1, 1484), (1, 0, 1516), "won")
        lost = match("r1", "b", "a", (0, 1, 1484), (0, 1, 1484), "lost")
        lost_by_connection = match("r1", "a", "b", (0, 1, 1484), (0, 1, 1484), "lost", how="other")
        killed = match("r1", "b", "a", (0, 1, 1484), None, None)
        cases = [("won against lost", won, lost, "mirrored"),
                 ("won against killed (its loss booked at the start)", won, killed, "mirrored"),
                 ("both won", won, won, "conflict"),
                 ("both lost the connection", lost_by_connection, killed, "both lost"),
                 ("a regular loss on both", lost, lost, "conflict"),
                 ("a draw against a win", match("r1", "b", "a", (0, 1, 1484), (0, 0, 1500), "none", "draw"), won,
                  "conflict")]
        for name, a, b, expected in cases:
            with self.subTest(name):
                self.assertEqual(compare(a, b), expected)

    def test_pairs_by_room_and_names_and_finds_one_sided_matches(self):
        devices = {
            "a": device([match("room-1", "a", "b", (0, 1, 1484), (1, 0, 1516), "won"),
                         match("room-1", "a", "c", (1, 1, 1500), (1, 1, 1500), "lost")], (1, 1, 1500)),
            "b": device([match("room-1", "b", "a", (0, 1, 1484), (0, 1, 1484), "lost")], (0, 1, 1484)),
        }
        pairs, one_sided = Run.pair_up(devices)
        self.assertEqual([(a, b) for a, b, _, _ in pairs], [("a", "b")])
        self.assertEqual(len(one_sided), 1)
        self.assertIn("the other never began", one_sided[0])


if __name__ == "__main__":
    unittest.main()
