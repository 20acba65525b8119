object Form1: TForm
  Left = 0
  Top = 0
  Width = 400
  Height = 300
  object Panel1: TPanel
    Left = 10
    Top = 10
    Width = 380
    Height = 280
    object Machine: TStateMachine
      Left = 10
      Top = 10
      Width = 300
      Height = 200
      object StateStart1: TStateStart
        Left = 10
        Top = 10
        Width = 60
        Height = 30
        DefaultTransition = StateNode1
      end
      object StateNode1: TStateNode
        Left = 120
        Top = 80
        Width = 60
        Height = 30
        DefaultTransition = StateStart1
      end
    end
  end
end
