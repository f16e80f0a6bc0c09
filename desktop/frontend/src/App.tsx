export function App() {
  return (
    <main className="app-shell" data-testid="main-app">
      <header className="title-bar" data-drag-region>
        Corvantis
      </header>
    </main>
  );
}
