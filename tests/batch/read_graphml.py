"""Reads vorn-batch's GraphML back with networkx, an independent reader, and
checks it against the edge list and the atoms vorn-batch prints for the same
graph. Arguments after the fields (such as --limit 100) go to every command,
except "--isolated SYMBOL": an atom that must be a node without an edge."""
import subprocess
import sys
import tempfile

import networkx as nx

batch, table, fields = sys.argv[1:4]
extra = sys.argv[4:]
expected_isolated = set()
while "--isolated" in extra:
    at = extra.index("--isolated")
    expected_isolated.add(extra[at + 1])
    del extra[at:at + 2]
with tempfile.TemporaryDirectory() as tmp:
    path = tmp + "/graph.graphml"
    subprocess.run([batch, "graphml", table, path, "--fields", fields] + extra, check=True)
    graph = nx.read_graphml(path)
    edges = subprocess.run([batch, "edges", table, "--fields", fields] + extra, check=True,
                           capture_output=True, text=True).stdout.splitlines()[1:]
    atoms = subprocess.run([batch, "nodes", table, "--fields", fields, "--order", "atom"], check=True,
                           capture_output=True, text=True).stdout.splitlines()[1:]

assert not graph.is_directed(), "the graph must be undirected"
assert graph.number_of_edges() == len(edges), (graph.number_of_edges(), len(edges))
for line in edges:
    cells = line.split("\t")
    number, atom1, symbol1, atom2, symbol2, weight = cells[0], cells[1], cells[2], cells[3], cells[4], cells[6]
    data = graph.edges["n" + atom1, "n" + atom2]
    assert data["number"] == int(number), (data, line)
    assert data["weight"] == int(weight), (data, line)
    assert abs(data["affinity"] - float(cells[8])) < 0.0005, (data, line)
    assert abs(data["distance"] + data["affinity"] - 1) < 1e-12, data
    for atom, symbol in ((atom1, symbol1), (atom2, symbol2)):
        node = graph.nodes["n" + atom]
        assert node["symbol"] == symbol, (node, symbol)
        assert node["symbol"] == node["field"] + " = " + node["value"], node
        assert node["count"] > 0, node
# Every atom is a node with its count, whether or not an edge ends at it.
assert graph.number_of_nodes() == len(atoms), (graph.number_of_nodes(), len(atoms))
isolated = set()
for line in atoms:
    cells = line.split("\t")
    node = graph.nodes["n" + cells[1]]
    assert node["symbol"] == cells[4] and node["count"] == int(cells[5]), (node, line)
    if graph.degree("n" + cells[1]) == 0:
        isolated.add(cells[4])
assert expected_isolated <= isolated, (expected_isolated, isolated)
print("read back", graph.number_of_nodes(), "nodes and", graph.number_of_edges(), "edges")
