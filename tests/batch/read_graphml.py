"""Reads vorn-batch's GraphML back with networkx, an independent reader, and
checks it against the edge list vorn-batch prints for the same graph."""
import subprocess
import sys
import tempfile

import networkx as nx

batch, table, fields = sys.argv[1:4]
with tempfile.TemporaryDirectory() as tmp:
    path = tmp + "/graph.graphml"
    subprocess.run([batch, "graphml", table, path, "--fields", fields], check=True)
    graph = nx.read_graphml(path)
    edges = subprocess.run([batch, "edges", table, "--fields", fields], check=True,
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
print("read back", graph.number_of_nodes(), "nodes and", graph.number_of_edges(), "edges")
